import { describe, it, expect } from '@example/unit';

export default function counterTest() {
  describe('Counter', () => {
    it('shows the title', 0, () => {
      const title: Resource = $r('app.string.counter_title');
      expect(title.id).assertLarger(0);
    });
    it('knows its limit', 0, () => {
      const limit: Resource = $r('app.integer.max_count');
      expect(limit.id).assertLarger(0);
    });
    it('names the suite', 0, () => {
      const name: Resource = $r('app.string.test_suite_name');
      expect(name.id).assertLarger(0);
    });
    it('has an icon', 0, () => {
      const icon: Resource = $r('app.media.test_icn');
      expect(icon.id).assertLarger(0);
    });
    it('resets to the test label', 0, () => {
      const label: Resource = $r('app.string.reset_label');
      expect(label.id).assertLarger(0);
    });
  });
}
