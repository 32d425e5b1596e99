<?php

class MainWnd extends Win32Wnd{
  function Ctl_btnClose_onClick(){
      $this->Hide();
  }

}
?>
