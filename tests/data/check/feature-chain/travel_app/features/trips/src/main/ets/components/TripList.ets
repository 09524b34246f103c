import { RetryButton } from 'ui_kit';

@Component
export struct TripList {
  @State count: number = 0;

  build() {
    Column() {
      Text($r('app.string.trip_count_label', this.count))
      Text($r('app.string.trip_empty'))
      RetryButton()
      Text($r('app.string.home_title'))
    }
  }
}
