#!/bin/sh
# Writes data/completion/php-functions.txt, the PHP functions the code editor's completion offers: every
# function the PHP 8.2 engine defines without extensions loaded from an ini file, one a line, as the
# name, a TAB and the function's signature from the engine's reflection (parameter types, names and
# default values, return type). Run it by hand when the engine changes and commit the result; the
# build only reads the file. Usage: scripts/gen-php-functions.sh [PHP-BINARY]
set -eu
php=${1:-php}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/data/completion/php-functions.txt

version=$("$php" -n -r 'echo PHP_MAJOR_VERSION, ".", PHP_MINOR_VERSION;')
if [ "$version" != "8.2" ]; then
    echo "gen-php-functions: $php is PHP $version, not 8.2" >&2
    exit 1
fi

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
"$php" -n -r '
function value_text($v): string {
    if (is_array($v)) return $v === [] ? "[]" : "[...]";
    if ($v === null) return "null";
    if (is_bool($v)) return $v ? "true" : "false";
    if (is_string($v)) return "\"" . addcslashes($v, "\0..\37\"\\\$") . "\"";
    return var_export($v, true);
}
$names = get_defined_functions()["internal"];
sort($names);
foreach ($names as $name) {
    $f = new ReflectionFunction($name);
    $params = [];
    foreach ($f->getParameters() as $p) {
        $s = $p->hasType() ? $p->getType() . " " : "";
        if ($p->isPassedByReference()) $s .= "&";
        if ($p->isVariadic()) $s .= "...";
        $s .= "\$" . $p->getName();
        if ($p->isOptional() && !$p->isVariadic()) {
            if ($p->isDefaultValueAvailable()) {
                $s .= " = " . ($p->isDefaultValueConstant() ? $p->getDefaultValueConstantName()
                                                            : value_text($p->getDefaultValue()));
            }
        }
        $params[] = $s;
    }
    $ret = "";
    if ($f->hasReturnType()) $ret = ": " . $f->getReturnType();
    elseif ($f->hasTentativeReturnType()) $ret = ": " . $f->getTentativeReturnType();
    $line = $name . "(" . implode(", ", $params) . ")" . $ret;
    echo $name, "\t", str_replace(["\t", "\r", "\n"], " ", $line), "\n";
}' > "$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "wrote $out ($(wc -l < "$out") functions)"
