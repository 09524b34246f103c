@Entry
@Component
struct Library {
  build() {
    Column() {
      Text($r('app.string.library_title'))
      Text($r('app.string.page_progress'))
      Text($r('app.string.colour_label'))
      Text($r('app.string.font_size_label'))
    }
    .backgroundColor($r('app.color.paper'))
  }
}
