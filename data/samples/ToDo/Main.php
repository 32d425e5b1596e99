<?php
// ToDo: loads the script library, creates the window described in Windows.xml and runs until it is
// closed. The list is saved to todo.txt beside the program when the window closes.
Uses("KMInc");

$App = new Win32App("Windows.xml");
$App->title = "ToDo";
$App->Run("MainWnd");
Rem("ToDo closed.");
?>
