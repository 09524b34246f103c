@Entry
@Component
struct Recipe {
  @State servings: number = 4;

  build() {
    Column() {
      Text($r('app.string.app_title'))
      Text($r('app.string.recipe_tilte'))
      Text($r('app.plural.servings', this.servings, this.servings))
      Text($r('app.string.ingredients'))
      Button($r('app.string.save'))
      Button($r('app.string.share'))
      Button($r('app.string.print'))
      Text($r('app.string.common_footer'))
    }
  }
}
