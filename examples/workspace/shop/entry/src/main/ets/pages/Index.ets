export const page = 'index';
