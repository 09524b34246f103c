export { NoteCard } from './src/main/ets/components/NoteCard';
