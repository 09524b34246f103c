@Entry
@Component
struct Today {
  @State temperature: number = 21;
  @State wind: number = 3;
  @State updated: string = '08:00';

  build() {
    Column() {
      Text($r('app.string.today_title'))
      Text($r('app.string.temperature_value', this.temperature))
      Text($r('app.string.feels_like', '19°'))
      Text($r('app.string.wind_level', this.wind))
      Text($r('app.string.air_quality'))
      Text($r('app.plural.days_ahead', 7, 7))
      Text($r('app.plural.alerts_count', 2, 2))
      Text($r('app.string.updated_at', this.updated))
      Text($r('app.string.no_data'))
      Image($r('app.media.sun')).width($r('app.string.icon_size'))
      Button($r('app.string.refresh'))
      Text($r('app.string.brand'))
      Text($r('app.string.help_link'))
    }
    .backgroundColor($r('app.color.card_background'))
  }
}
