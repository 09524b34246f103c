export function printRecipe(): Resource {
  return $r('app.string.print_title');
}
