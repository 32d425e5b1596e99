<?php
$s = "café ÿþ";
// Ã cut â‚
$ok = "grÃ¼ÃŸe";
