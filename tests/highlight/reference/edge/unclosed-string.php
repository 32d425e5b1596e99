<?php
$a = "never closed;
echo $a;
$b = 'single
still open
