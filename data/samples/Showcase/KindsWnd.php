<?php
// The window of the newer kinds and events: a List with several selected items, Combo boxes that
// convert units as they change, a password Input, a timer driven clock, a multi-line Input, a menu
// bar, the file choosers, and buttons made and removed while the program runs.

class KindsWnd extends Win32Wnd{
  const FACTORS = ['m' => 1.0, 'ft' => 0.3048, 'in' => 0.0254];

  public int $clock = 0;
  public int $made = 0;
  public int $serial = 0;
  public int $colour = 0;

  function OnCreate(): void{
      $this->optTwo->SetChecked(true);
      $this->Convert();
      $this->Ctl_edMemo_onChange();
  }

  function Status(string $text): void{
      $this->SetTitle("More kinds - $text");
      Rem($text);
  }

  /** The number of characters (not bytes) of a UTF-8 text. */
  static function Characters(string $text): int{
      return (int)preg_match_all('/./us', $text);
  }

  // ---- List ----

  function Ctl_lstFruit_onChange(){
      $names = array_map(fn($i) => $this->lstFruit->ItemText($i), $this->lstFruit->SelectedItems());
      $this->txtFruit->text = $names === [] ? 'Nothing selected' : 'Selected: ' . implode(', ', $names);
  }

  function Ctl_lstFruit_onDblClick(){
      $this->Status('You double-clicked ' . $this->lstFruit->SelectedText() . '.');
  }

  function Ctl_btnAddFruit_onClick(){
      $name = Prompt('Name of the fruit:', 'Grape', 'Add');
      if ($name === null || trim($name) === '') {
          return;
      }
      $this->lstFruit->SetItemIndex($this->lstFruit->AddItem(trim($name)));
      $this->Ctl_lstFruit_onChange();
  }

  function Ctl_btnRemoveFruit_onClick(){
      $rows = $this->lstFruit->SelectedItems();
      if ($rows === [] || !Confirm('Remove ' . count($rows) . ' item(s)?', 'Remove')) {
          return;
      }
      foreach (array_reverse($rows) as $row) {
          $this->lstFruit->RemoveItem($row);
      }
      $this->Ctl_lstFruit_onChange();
  }

  // ---- Combo and Option: the converter ----

  function Convert(){
      $value = str_replace(',', '.', trim($this->edLength->text));
      $from = self::FACTORS[$this->cmbFrom->text] ?? null;
      $to = self::FACTORS[$this->cmbTo->text] ?? null;
      if (!is_numeric($value) || $from === null || $to === null) {
          $this->txtConverted->text = 'Type a number';
          return;
      }
      $decimals = $this->optFour->Checked() ? 4 : 2;
      $result = round((float)$value * $from / $to, $decimals);
      $this->txtConverted->text = "$value {$this->cmbFrom->text} = " . number_format($result, $decimals, '.', '') .
                                  " {$this->cmbTo->text}";
  }

  // ---- Password and timer ----

  function Ctl_edPassword_onChange(){
      $length = self::Characters($this->edPassword->text);
      $this->txtStrength->text = $length === 0 ? 'empty' : ($length < 8 ? 'too short' : 'long enough');
      $this->txtStrength->fontColor = $length >= 8 ? 'SeaGreen' : 'Firebrick';
  }

  function Ctl_chkClock_onClick(){
      $this->RunClock($this->chkClock->Checked());
  }

  function Mnu_Clock_onClick(){
      $this->RunClock($this->Menu('mnuClock')->Checked());
  }

  function RunClock(bool $run): void{
      if ($run && $this->clock === 0) {
          $this->clock = $this->StartTimer('Tick', 1000);
          $this->Tick();
      } elseif (!$run && $this->clock !== 0) {
          $this->StopTimer($this->clock);
          $this->clock = 0;
      }
      $this->chkClock->SetChecked($run);
      $this->Menu('mnuClock')->SetChecked($run);
  }

  function Tick(){
      $this->txtClock->text = date('H:i:s');
  }

  // ---- Multi-line Input ----

  function Ctl_edMemo_onChange(){
      $text = $this->edMemo->text;
      $lines = $text === '' ? 0 : substr_count($text, "\n") + 1;
      $this->txtMemo->text = self::Characters($text) . " characters\r\n$lines lines";
  }

  function Ctl_btnColour_onClick(){
      $looks = [['White', 'Black'], ['#FFF6D8', '#5A3A00'], ['#1E2B4A', '#E8ECFF']];
      $this->colour = ($this->colour + 1) % count($looks);
      [$background, $text] = $looks[$this->colour];
      $this->edMemo->bgColor = $background;
      $this->edMemo->fontColor = $text;
  }

  // ---- Files ----

  function Ctl_btnOpen_onClick(){
      $path = OpenFileDialog('Text files|*.txt|All files|*.*', $this->App->ProjectFile('files'));
      if ($path === '') {
          $this->Status('No file chosen.');
          return;
      }
      $this->edMemo->text = Files()->ReadFromFile($path);
      $this->Ctl_edMemo_onChange();
      $this->Status('Opened ' . $path);
  }

  function Ctl_btnSaveAs_onClick(){
      $path = SaveFileDialog('Text files|*.txt', 'memo.txt');
      if ($path === '') {
          $this->Status('Not saved.');
          return;
      }
      Files()->WriteToFile($path, $this->edMemo->text);
      $this->Status('Saved to ' . $path);
  }

  // ---- Controls made while the program runs ----

  function Ctl_btnMake_onClick(){
      if ($this->made >= 3) {
          $this->Status('Three made buttons are enough: click one to remove it.');
          return;
      }
      $this->made++;
      $this->serial++;
      $this->txtDynamic->SetVisible(false);
      $this->AddControl('Button', ['id' => 'btnMade' . $this->serial, 'x' => 146 + ($this->made - 1) * 96, 'y' => 5,
                                   'w' => 90, 'h' => 26, 'text' => 'Remove me', 'onClick' => 'MadeButton_onClick'],
                        $this->boxDynamic);
  }

  function MadeButton_onClick(){
      $this->Sender->Destroy();
      $this->made--;
      if ($this->made === 0) {
          $this->txtDynamic->SetVisible(true);
      }
  }

  // ---- The window ----

  function Mnu_Close_onClick(){
      SendMessage($this->Handle, 16, 0, 0);
  }

  /** The window closes: the clock stops with it. */
  function Wnd_onClose(){
      $this->RunClock(false);
      return true;
  }

}
?>
