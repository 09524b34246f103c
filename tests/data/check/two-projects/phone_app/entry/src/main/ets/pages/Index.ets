import { GoalRing } from 'common';

@Entry
@Component
struct Index {
  build() {
    Column() {
      Text($r('app.string.app_name'))
      Text($r('app.string.shared_tagline'))
      GoalRing()
      Text($r('app.string.step_goal'))
      Button($r('app.string.sync_now'))
    }
  }
}
