<?php
// Speed of the script library's XML reader and writer as inputs grow: many attributes in one tag,
// deep nesting, and writing a deep tree. Each figure is the library's time divided by the time of a
// plain byte-by-byte walk over the same text, measured in the same run; for a reader that is linear
// in its input the ratio stays the same when the input grows four times.
//
//     php -n bench/kminc/XmlBench.php data

declare(strict_types=1);
$data = $argv[1] ?? dirname(__DIR__, 2) . '/data';
require $data . '/KM.Inc/KMXml.php';

/** Seconds that $f takes, best of three. */
function Seconds(callable $f): float
{
    $best = INF;
    for ($i = 0; $i < 3; $i++) {
        $t = hrtime(true);
        $f();
        $best = min($best, (hrtime(true) - $t) / 1e9);
    }
    return $best;
}

/** The reference: one pass over every byte of the text. */
function Walk(string $text): int
{
    $sum = 0;
    for ($i = 0, $n = strlen($text); $i < $n; $i++) {
        $sum += ord($text[$i]);
    }
    return $sum;
}

function Report(string $what, callable $make, callable $run, int $small): void
{
    $ratios = [];
    foreach ([$small, 4 * $small] as $n) {
        $text = $make($n);
        $lib = Seconds(static fn() => $run($text));
        $ref = Seconds(static fn() => Walk($text));
        $ratios[] = $lib / $ref;
        printf("%-34s n=%6d  %8.1f ms  (byte walk %6.1f ms)  ratio %6.1f\n", $what, $n, $lib * 1e3,
               $ref * 1e3, $lib / $ref);
    }
    printf("%-34s ratio grows x%.2f for 4x the input (linear: about 1)\n\n", $what, $ratios[1] / $ratios[0]);
}

Report('attributes in one tag (read)', static function (int $n): string {
    $s = '<R';
    for ($i = 0; $i < $n; $i++) {
        $s .= " a$i=\"$i\"";
    }
    return $s . '/>';
}, static fn(string $t) => (new KMXmlTree())->LoadFromString($t), 5000);

Report('nested controls (read)', static fn(int $n): string =>
    '<Root><WINDOW id="W">' . str_repeat('<CONTROL type="Box" x="1">', $n) . str_repeat('</CONTROL>', $n) .
    '</WINDOW></Root>', static fn(string $t) => (new KMXmlTree())->LoadFromString($t), 2500);

Report('nested controls (read and write)', static fn(int $n): string =>
    '<Root><WINDOW id="W">' . str_repeat('<CONTROL type="Box" x="1">', $n) . str_repeat('</CONTROL>', $n) .
    '</WINDOW></Root>', static function (string $t): void {
        $tree = new KMXmlTree();
        $tree->LoadFromString($t);
        $tree->SaveToString();
    }, 2500);
