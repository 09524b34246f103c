@Entry
@Component
struct Timer {
  @State minutes: number = 0;
  @State hours: number = 0;
  @State laps: number = 0;
  @State left: number = 60;

  build() {
    Column() {
      Text($r('app.string.subtitle'))
      Text($r('app.plural.hours', this.hours, this.hours))
      Text($r('app.plural.minutes', this.minutes, this.minutes))
      Text($r('app.string.seconds_left', this.left))
      Text($r('app.string.elapsed', '01:30'))
      Text($r('app.plural.laps', this.laps, this.laps))
      Text($r('app.string.lap_title', this.laps + 1))
      Button($r('app.string.start'))
      Button($r('app.string.pause'))
      Text($r('app.string.colour_theme'))
    }
  }
}
