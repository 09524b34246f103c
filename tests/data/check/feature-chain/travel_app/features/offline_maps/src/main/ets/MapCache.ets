export class MapCache {
  label: Resource = $r('app.string.map_cache_title');
}
