export const badge = $r('app.string.badge_label');
