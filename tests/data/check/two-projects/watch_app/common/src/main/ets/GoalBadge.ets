@Component
export struct GoalBadge {
  build() {
    Text($r('app.string.goal_short'))
  }
}
