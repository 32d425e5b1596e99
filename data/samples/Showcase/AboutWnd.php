<?php

class AboutWnd extends Win32Wnd{
  function Ctl_btnOK_onClick(){
      $this->FadeOut(250);
  }

}
?>
