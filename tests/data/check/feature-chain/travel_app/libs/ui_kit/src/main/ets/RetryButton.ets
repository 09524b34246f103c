@Component
export struct RetryButton {
  build() {
    Row() {
      Image($r('app.media.ui_spinner'))
      Button($r('app.string.ui_retry'))
        .backgroundColor($r('app.color.ui_surface'))
      Text($r('app.string.trip_empty'))
    }
  }
}
