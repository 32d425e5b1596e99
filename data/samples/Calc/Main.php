<?php
// Calc: loads the script library and the calculator logic, creates the window described in
// Windows.xml and runs until it is closed.
Uses("KMInc", "CalcEngine");

$App = new Win32App("Windows.xml");
$App->title = "Calc";
$App->Run("MainWnd");
Rem("Calc closed.");
?>
