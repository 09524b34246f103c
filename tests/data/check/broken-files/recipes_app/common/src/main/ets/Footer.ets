@Component
export struct Footer {
  build() {
    Text($r('app.string.common_footer'))
  }
}
