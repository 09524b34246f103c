/*
 * The photo grid of the gallery sample.
 * The old header showed $r('app.media.retired_banner') above the grid.
 */
const PHOTO_GLOB: string = 'albums/*.jpg';

@Entry
@Component
struct Index {
  @State count: number = 12;

  build() {
    Column() {
      // Text($r('app.string.old_heading'))
      Image($r('app.media.photo_placeholder'))
      Image($r('app.media.loading_anim'))
      Text($r('app.plural.photo_count', this.count, this.count))
      Grid() {}
        .columnsTemplate(`repeat(${$r('app.integer.grid_columns')}, 1fr)`)
      Toggle({ type: ToggleType.Switch, isOn: $r('app.boolean.show_captions') })
      Select($r('app.strarray.sort_options'))
      Text($r('app.string.viewer_title')).fontColor($r('app.color.caption_text'))
      Image($r('app.media.photo_placholder'))
      Text($r('app.string.about_title')) // was app.string.about_heading
      Divider().color($r('sys.color.divider_line'))
      Button($r('app.string.open_site')).onClick(() => openLink('https://gallery.example.com/faq', $r('app.string.faq_titel')))
      Text(/* app.string.draft_label */ $r('app.string.viewer_title'))
    }
  }
}

function openLink(url: string, title: Resource): void {
  console.info(`${url} ${PHOTO_GLOB} ${title.id}`);
}
