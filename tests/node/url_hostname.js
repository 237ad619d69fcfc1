// Reads one JSON string a line (a URL) from the file named first and writes,
// one JSON value a line, what a browser's URL parser makes its hostname:
// the string, or null when the parser refuses the URL.
'use strict';
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line !== '');
const out = lines.map((line) => {
    try {
        return JSON.stringify(new URL(JSON.parse(line)).hostname);
    } catch (error) {
        return 'null';
    }
});
process.stdout.write(out.join('\n') + '\n');
