<?php
// The calculator itself, without any window: keys in, display text out. Operations run in the
// order they are typed (2 + 3 * 4 = 20), as on a pocket calculator; "=" pressed again repeats the
// last operation.

if (class_exists('CalcEngine', false)) {
    return;
}

class CalcEngine{
  const MAX_DIGITS = 15;
  const DIVIDE_BY_ZERO = 'Divide by zero';
  const OVERFLOW = 'Overflow';

  /** What the display shows. */
  public string $Display = '0';
  /** True while the display shows an error; the next key starts afresh. */
  public bool $Error = false;
  private ?float $Acc = null;
  private string $Op = '';
  /** The next digit starts a new number. */
  private bool $NewEntry = true;
  private string $LastOp = '';
  private float $LastOperand = 0.0;

  /** One key by its caption: 0-9 . + - * / = C <- +/- */
  function Press(string $key): void{
      if (preg_match('/^[0-9]$/D', $key) === 1) {
          $this->Digit($key);
      } elseif ($key === '.') {
          $this->Point();
      } elseif (in_array($key, ['+', '-', '*', '/'], true)) {
          $this->Operator($key);
      } elseif ($key === '=') {
          $this->Equals();
      } elseif ($key === 'C') {
          $this->Clear();
      } elseif ($key === '<-') {
          $this->Backspace();
      } elseif ($key === '+/-') {
          $this->Negate();
      }
  }

  function Digit(string $digit): void{
      if ($this->Error) {
          $this->Clear();
      }
      if ($this->NewEntry) {
          $this->Display = $digit;
          $this->NewEntry = false;
      } elseif ($this->Display === '0') {
          $this->Display = $digit;
      } elseif ($this->Display === '-0') {
          $this->Display = '-' . $digit;
      } elseif (strlen(preg_replace('/[^0-9]/', '', $this->Display)) < self::MAX_DIGITS) {
          $this->Display .= $digit;
      }
  }

  function Point(): void{
      if ($this->Error) {
          $this->Clear();
      }
      if ($this->NewEntry) {
          $this->Display = '0.';
          $this->NewEntry = false;
      } elseif (strpos($this->Display, '.') === false && stripos($this->Display, 'E') === false) {
          $this->Display .= '.';
      }
  }

  function Operator(string $op): void{
      if ($this->Error) {
          return;
      }
      if ($this->Op !== '' && !$this->NewEntry) {
          if (!$this->Apply($this->Acc, $this->Op, $this->Value())) {
              return;
          }
      } elseif ($this->Op === '') {
          $this->Acc = $this->Value();
      }
      $this->Op = $op;
      $this->NewEntry = true;
  }

  function Equals(): void{
      if ($this->Error) {
          return;
      }
      if ($this->Op !== '') {
          $operand = $this->Value();
          $op = $this->Op;
          $this->Op = '';
          if ($this->Apply($this->Acc, $op, $operand)) {
              $this->LastOp = $op;
              $this->LastOperand = $operand;
          }
      } elseif ($this->LastOp !== '') {
          $this->Apply($this->Value(), $this->LastOp, $this->LastOperand);
      }
      $this->NewEntry = true;
  }

  function Clear(): void{
      $this->Display = '0';
      $this->Error = false;
      $this->Acc = null;
      $this->Op = '';
      $this->NewEntry = true;
      $this->LastOp = '';
      $this->LastOperand = 0.0;
  }

  function Backspace(): void{
      if ($this->Error) {
          $this->Clear();
          return;
      }
      if ($this->NewEntry) {
          return;
      }
      $this->Display = substr($this->Display, 0, -1);
      if ($this->Display === '' || $this->Display === '-') {
          $this->Display = '0';
      }
  }

  function Negate(): void{
      if ($this->Error || $this->Value() == 0.0) {
          return;
      }
      $this->Display = $this->Display[0] === '-' ? substr($this->Display, 1) : '-' . $this->Display;
  }

  /** The number on the display. */
  function Value(): float{
      return (float)$this->Display;
  }

  /** Twelve significant digits, so 0.1 + 0.2 shows 0.3. */
  static function Format(float $value): string{
      $text = sprintf('%.12G', $value);
      if (strpos($text, 'E') !== false) {
          $text = str_replace('.0E', 'E', $text);
      }
      return $text === '-0' ? '0' : $text;
  }

  /** Acc := a op b and shows it; false (and an error on the display) when it has no value. */
  private function Apply(?float $a, string $op, float $b): bool{
      $a = $a ?? 0.0;
      if ($op === '/' && $b == 0.0) {
          return $this->Fail(self::DIVIDE_BY_ZERO);
      }
      switch ($op) {
          case '+': $result = $a + $b; break;
          case '-': $result = $a - $b; break;
          case '*': $result = $a * $b; break;
          default:  $result = $a / $b; break;
      }
      if (!is_finite($result)) {
          return $this->Fail(self::OVERFLOW);
      }
      $this->Acc = $result;
      $this->Display = self::Format($result);
      return true;
  }

  private function Fail(string $message): bool{
      $this->Clear();
      $this->Display = $message;
      $this->Error = true;
      return false;
  }
}
?>
