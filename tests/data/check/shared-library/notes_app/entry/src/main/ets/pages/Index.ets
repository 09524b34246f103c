import { NoteCard } from 'common';

@Entry
@Component
struct Index {
  @State notes: string[] = [];

  build() {
    Column() {
      Text($r('app.string.app_name'))
        .fontColor($r('app.color.note_accent'))
      Text($r('app.string.notes_heading'))
      NoteCard({ title: $r('app.string.card_untitled') })
      Text($r('app.string.card_untiled'))
      Text($r('app.string.extras_banner'))
      Button($r('app.string.new_note'))
    }
  }
}
