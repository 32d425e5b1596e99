#!/bin/sh
# Writes data/words/php.txt, the PHP word list of the code editor's highlighter: the language's own
# words (keywords, the open and close tags, type names, literals, magic constants, the runtime's global
# functions) followed by every function name that the PHP 8.2 engine defines without extensions loaded
# from an ini file. Run it by hand when the engine changes and commit the result; the build only reads
# the file. Usage: scripts/gen-php-words.sh [PHP-BINARY]
set -eu
php=${1:-php}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/data/words/php.txt

version=$("$php" -n -r 'echo PHP_MAJOR_VERSION, ".", PHP_MINOR_VERSION;')
if [ "$version" != "8.2" ]; then
    echo "gen-php-words: $php is PHP $version, not 8.2" >&2
    exit 1
fi

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
cat > "$tmp" <<'WORDS'
<?php
?>
<?=
abstract
and
array
as
bool
boolean
break
callable
case
catch
class
clone
const
continue
declare
default
die
do
double
echo
else
elseif
empty
enddeclare
endfor
endforeach
endif
endswitch
endwhile
enum
eval
exit
extends
false
final
finally
float
fn
for
foreach
from
function
global
goto
if
implements
include
include_once
instanceof
insteadof
int
integer
interface
isset
iterable
list
match
mixed
namespace
never
new
null
object
or
parent
print
private
protected
public
readonly
real
require
require_once
resource
return
self
static
string
switch
throw
trait
true
try
unset
use
var
void
while
xor
yield
__class__
__compiler_halt_offset__
__dir__
__file__
__function__
__halt_compiler
__line__
__method__
__namespace__
__trait__
alert
rem
sendmessage
setwindowpos
setwindowsize
setwindowtext
uses
WORDS
"$php" -n -r '$f = get_defined_functions()["internal"]; sort($f); echo implode("\n", $f), "\n";' >> "$tmp"
mv "$tmp" "$out"
trap - EXIT
echo "wrote $out ($(wc -l < "$out") words)"
