@Component
export struct NoteCard {
  title: ResourceStr = $r('app.string.card_untitled');

  build() {
    Column() {
      Text(this.title)
        .fontColor($r('app.color.note_accent'))
      Text($r('app.string.app_name'))
      Text($r('app.string.notes_heading'))
      Button($r('app.string.card_delete'))
    }
  }
}
