<?php
// The showcase window. Text attributes that a Text control reads when it paints (text, textFile,
// textHAlign, textShadow) change at once when a handler assigns them.

class MainWnd extends Win32Wnd{
  const NOTE = 'notes.txt';

  function OnCreate(): void{
      $this->optSmall->SetChecked(true);
  }

  /** The note's full path: the files folder of the project. */
  function NotePath(): string{
      return $this->App->ProjectFile('files' . DIRECTORY_SEPARATOR . self::NOTE);
  }

  function Status(string $text){
      $this->txtStatus->text = $text;
      Rem($text);
  }

  function Ctl_btnApply_onClick(){
      $sample = $this->txtSample;
      $sample->textHAlign = $this->chkCenter->Checked() ? 'center' : 'left';
      $shadow = $this->optLarge->Checked() ? 4 : 2;
      $sample->textShadow = $this->chkShadow->Checked() ? $shadow : 0;
      $length = SendMessage($this->edInput->Handle, 14, 0, 0);
      $sample->text = "Sample text\r\nInput: $length characters";
      // The check boxes and options raise this handler too, once they show their new state.
      $this->Status('Sample text updated.');
  }

  function Ctl_btnSave_onClick(){
      $path = $this->NotePath();
      $old = file_exists($path) ? Files()->ReadFromFile($path) : '';
      $lines = $old === '' ? [] : explode("\r\n", rtrim($old, "\r\n"));
      $lines[] = date('Y-m-d H:i:s') . '  saved by Showcase';
      // Keep the last six lines: the note box shows about that many.
      $text = implode("\r\n", array_slice($lines, -6)) . "\r\n";
      Files()->WriteToFile($path, $text);
      // Setting textFile again repaints the Text, which reads the file afresh.
      $this->txtNote->textFile = self::NOTE;
      $this->Status('Note saved to ' . $path);
  }

  function Ctl_btnCopy_onClick(){
      $path = $this->NotePath();
      $note = file_exists($path) ? Files()->ReadFromFile($path) : '';
      Clipboard()->Set($note);
      $this->Status('Copied ' . strlen($note) . ' bytes to the clipboard.');
  }

  function Ctl_btnPaste_onClick(){
      $text = Clipboard()->Get();
      $firstLine = strtok($text === '' ? '(empty)' : $text, "\r\n");
      $this->txtClip->text = 'Clipboard: ' . $firstLine;
      $this->Status('Pasted ' . strlen($text) . ' bytes.');
  }

  function Ctl_btnOpenNote_onClick(){
      Explorer()->OpenFile($this->NotePath());
  }

  function Ctl_btnFolder_onClick(){
      Explorer()->OpenFolder($this->App->ProjectFile(''));
  }

  function Ctl_btnWeb_onClick(){
      Explorer()->OpenLink('https://www.php.net/manual/en/');
  }

  function Ctl_btnPick_onClick(){
      $folder = Files()->SelectFolder($this->App->ProjectFile(''));
      $this->Status($folder === '' ? 'No folder chosen.' : 'You chose ' . $folder);
  }

  function Ctl_btnMore_onClick(){
      $this->App->Wnd('KindsWnd')->Show();
  }

  function Ctl_btnAbout_onClick(){
      $this->App->Wnd('AboutWnd')->FadeIn(250);
  }

  function Ctl_btnQuit_onClick(){
      $this->App->Terminate();
  }

}
?>
