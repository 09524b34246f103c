import { GoalBadge } from 'common';

@Entry
@Component
struct Index {
  build() {
    Column() {
      Text($r('app.string.app_name'))
      GoalBadge()
      Text($r('app.string.goal_short'))
      Text($r('app.string.step_goal'))
      Text($r('app.string.shared_tagline'))
      Text($r('app.string.sync_now'))
      Text($r('app.string.watch_face_title'))
    }
  }
}
