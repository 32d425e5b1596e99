<?php
// The to-do window. Each line of todo.txt is one item: "[x] " or "[ ] " and its text. The list is
// read when the window is made and written when it closes (or with List > Quit).

class MainWnd extends Win32Wnd{
  const FILE = 'todo.txt';

  function OnCreate(): void{
      $this->Load();
      $this->ShowState();
  }

  /** The list's file: beside the program. */
  function FilePath(): string{
      return $this->App->ExePath . self::FILE;
  }

  function Load(): void{
      $path = $this->FilePath();
      $text = file_exists($path) ? Files()->ReadFromFile($path) : '';
      foreach (preg_split('/\r\n|\n|\r/', $text) as $line) {
          if (preg_match('/^\[( |x)\] (.+)$/D', $line, $m) === 1) {
              $index = $this->lstItems->AddItem($m[2]);
              $this->lstItems->SetItemChecked($index, $m[1] === 'x');
          }
      }
  }

  function Save(): void{
      $lines = '';
      foreach ($this->lstItems->Items() as $index => $text) {
          $lines .= ($this->lstItems->ItemChecked($index) ? '[x] ' : '[ ] ') . $text . "\r\n";
      }
      Files()->WriteToFile($this->FilePath(), $lines);
  }

  /** The count below the list, and which buttons can act. */
  function ShowState(): void{
      $all = $this->lstItems->ItemCount();
      $done = count($this->lstItems->CheckedItems());
      $this->txtCount->text = $all === 0 ? 'Nothing to do' : "$done of $all done";
      $selected = $this->lstItems->ItemIndex() >= 0;
      $this->btnDelete->Enable($selected);
      $this->btnRename->Enable($selected);
      $this->btnAdd->Enable(trim($this->edNew->text) !== '');
  }

  function Status(string $text): void{
      $this->txtStatus->text = $text;
  }

  function Ctl_edNew_onChange(){
      $this->btnAdd->Enable(trim($this->edNew->text) !== '');
  }

  function Ctl_edNew_onEnter(){
      $this->Ctl_btnAdd_onClick();
  }

  function Ctl_btnAdd_onClick(){
      $text = trim($this->edNew->text);
      if ($text === '') {
          return;
      }
      $index = $this->lstItems->AddItem($text);
      $this->lstItems->SetItemIndex($index);
      $this->edNew->text = '';
      $this->Status("Added \"$text\".");
      $this->ShowState();
  }

  function Ctl_lstItems_onCheck(){
      $index = $this->EventArg;
      $text = $this->lstItems->ItemText($index);
      $this->Status($this->lstItems->ItemChecked($index) ? "Done: $text" : "To do again: $text");
      $this->ShowState();
  }

  function Ctl_lstItems_onChange(){
      $this->ShowState();
  }

  function Ctl_lstItems_onDblClick(){
      $this->Ctl_btnRename_onClick();
  }

  function Ctl_btnDelete_onClick(){
      $index = $this->lstItems->ItemIndex();
      if ($index < 0) {
          return;
      }
      $text = $this->lstItems->ItemText($index);
      if (!Confirm("Delete \"$text\"?", 'Delete')) {
          return;
      }
      $this->lstItems->RemoveItem($index);
      $this->lstItems->SetItemIndex(min($index, $this->lstItems->ItemCount() - 1));
      $this->Status("Deleted \"$text\".");
      $this->ShowState();
  }

  function Ctl_btnRename_onClick(){
      $index = $this->lstItems->ItemIndex();
      if ($index < 0) {
          return;
      }
      $text = Prompt('New text of the item:', $this->lstItems->ItemText($index), 'Rename');
      if ($text === null || trim($text) === '') {
          return;
      }
      $this->lstItems->SetItemText($index, trim($text));
      $this->Status('Renamed.');
  }

  function Mnu_Purge_onClick(){
      $done = $this->lstItems->CheckedItems();
      if ($done === [] || !Confirm('Delete ' . count($done) . ' done items?', 'Delete')) {
          return;
      }
      foreach (array_reverse($done) as $index) {
          $this->lstItems->RemoveItem($index);
      }
      $this->Status('Deleted ' . count($done) . ' done items.');
      $this->ShowState();
  }

  function Mnu_Quit_onClick(){
      SendMessage($this->Handle, 16, 0, 0);
  }

  /** The window closes: the list is saved first. */
  function Wnd_onClose(){
      $this->Save();
      Rem('Saved ' . $this->lstItems->ItemCount() . ' items.');
      return true;
  }

}
?>
