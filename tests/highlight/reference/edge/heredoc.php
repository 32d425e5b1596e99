<?php
$name = "World";
$t = <<<EOT
Hello {$name} and $name
  EOT;
$n = <<<'RAW'
no $vars here
RAW;
echo $t;
