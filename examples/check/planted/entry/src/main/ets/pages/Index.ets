import { greet } from './greet';

// The page shows the title, a greeting and a farewell.
@Entry
@Component
struct Index {
  build() {
    Column() {
      Text($r('app.string.title'))
      Text(greet($r('app.string.greeting'), 'Ada', 3))
      Text($r('app.string.farewell'))
      Divider().color($r('app.color.divider')).backgroundColor($r('app.color.accent'))
      Text(`${$r('app.float.ratio')}`)
      Text($r('app.string.discount'))
      Text($r('app.string.missing_label'))
      // myapp.string.not_a_reference and this.app.string.neither are no references;
      // sys.string.ok belongs to the system.
    }
  }
}
