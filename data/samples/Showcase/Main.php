<?php
// Showcase: loads the script library, creates MainWnd and AboutWnd from Windows.xml and runs
// until every window is closed or Quit is pressed.
Uses("KMInc");

$App = new Win32App("Windows.xml");
$App->title = "Showcase";
Rem("Showcase started from " . $App->ExeName);
$App->Run("MainWnd");
Rem("Showcase ended.");
?>
