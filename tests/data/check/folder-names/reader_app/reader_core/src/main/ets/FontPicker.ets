@Component
export struct FontPicker {
  build() {
    Text($r('app.string.font_size_label'))
  }
}
