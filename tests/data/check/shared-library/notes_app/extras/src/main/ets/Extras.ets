@Component
export struct ExtrasBanner {
  build() {
    Text($r('app.string.extras_banner'))
  }
}
