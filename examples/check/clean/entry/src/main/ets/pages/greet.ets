export function greet(format: Resource, name: string, count: number): string {
  return `${name} ${count}`;
}
