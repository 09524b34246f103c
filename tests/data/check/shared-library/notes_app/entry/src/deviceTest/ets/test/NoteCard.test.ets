import { describe, it, expect } from '@example/unit';

export default function noteCardTest() {
  describe('NoteCard', () => {
    it('offers to delete', 0, () => {
      const label: Resource = $r('app.string.card_delete');
      expect(label.id).assertLarger(0);
    });
    it('names the app', 0, () => {
      const name: Resource = $r('app.string.app_name');
      expect(name.id).assertLarger(0);
    });
    it('shows the heading', 0, () => {
      const heading: Resource = $r('app.string.notes_heading');
      expect(heading.id).assertLarger(0);
    });
    it('shows the sync banner', 0, () => {
      const banner: Resource = $r('app.string.sync_banner_title');
      expect(banner.id).assertLarger(0);
    });
  });
}
