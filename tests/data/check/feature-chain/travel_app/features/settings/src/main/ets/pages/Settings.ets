@Entry
@Component
struct Settings {
  build() {
    Column() {
      Text($r('app.string.settings_title'))
      Button($r('app.string.ui_retry'))
    }
  }
}
