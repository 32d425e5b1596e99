<?php
$x = 1; /* a comment
that never ends
$y = 2;
