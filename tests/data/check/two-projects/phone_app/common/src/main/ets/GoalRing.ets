@Component
export struct GoalRing {
  build() {
    Text($r('app.string.step_goal'))
  }
}
