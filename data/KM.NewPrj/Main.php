<?php
// Program entry. Loads the script library KM.Inc, creates every window described in
// Windows.xml (the project's Resource.File), shows MainWnd and dispatches messages until
// the user has closed every window.
Uses("KMInc");

$App = new Win32App("Windows.xml");
$App->title = "My Project";
$App->Run("MainWnd");
?>
