import { TripList } from 'trips';

@Entry
@Component
struct Home {
  build() {
    Column() {
      Text($r('app.string.home_title'))
      TripList()
      Button($r('app.string.ui_retry'))
      Image($r('app.media.ui_spinner'))
      Text($r('app.string.trip_count_label'))
      Text($r('app.string.settings_title'))
    }
  }
}
