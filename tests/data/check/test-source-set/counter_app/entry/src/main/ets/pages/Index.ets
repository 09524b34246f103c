import { Counter } from '../model/Counter';

@Entry
@Component
struct Index {
  private counter: Counter = new Counter();

  build() {
    Column() {
      Image($r('app.media.counter_icon'))
      Text($r('app.string.counter_title'))
      Text(`${this.counter.value}`)
      Button($r('app.string.increment')).onClick(() => this.counter.add())
      Button($r('app.string.reset_label')).onClick(() => this.counter.reset())
      Text($r('app.string.test_suite_name'))
    }
  }
}
