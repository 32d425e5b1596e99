<?php
// The calculator window. The digit buttons share the handler Digit and the operator buttons the
// handler Operator: the button that was clicked is $this->Sender, its caption the key.

class MainWnd extends Win32Wnd{
  public ?CalcEngine $Calc = null;

  function OnCreate(): void{
      $this->Calc = new CalcEngine();
      $this->ShowDisplay();
  }

  function Digit(){
      $this->Press($this->Sender->Get('text'));
  }

  function Operator(){
      $this->Press($this->Sender->Get('text'));
  }

  function Ctl_btnPoint_onClick(){
      $this->Press('.');
  }

  function Ctl_btnEquals_onClick(){
      $this->Press('=');
  }

  function Ctl_btnClear_onClick(){
      $this->Press('C');
  }

  function Ctl_btnBack_onClick(){
      $this->Press('<-');
  }

  function Ctl_btnSign_onClick(){
      $this->Press('+/-');
  }

  function Press(string $key){
      $this->Calc->Press($key);
      $this->ShowDisplay();
  }

  function ShowDisplay(){
      $this->boxDisplay->text = $this->Calc->Display;
  }

}
?>
