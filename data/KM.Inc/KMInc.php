<?php
// KM.Inc, the script library of Scrivel programs. A project's Main.php loads it with
//     Uses("KMInc");
// which brings in the XML reader (KMXml) and the application, window and control classes
// (KMWin32). Loading it again does nothing.

if (defined('KMINC_VERSION')) {
    return;
}
define('KMINC_VERSION', '1.0');

Uses('KMXml', 'KMWin32');
?>
