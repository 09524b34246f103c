export class Counter {
  value: number = 0;
  private limit: Resource = $r('app.integer.max_count');

  add(): void {
    this.value += 1;
  }

  reset(): void {
    this.value = 0;
  }
}
