// Builds the bundle artwork under resources/ from the icon packages pinned in package.json.
//
//   node build.mjs            write every generated file (and remove stale ones in the generated folders)
//   node build.mjs --check    build in memory and compare with the files on disk; exit 1 on any difference
//   node build.mjs --sheet F  also write a contact sheet of all symbols and brand marks to the PNG file F
//
// Everything is produced in a fixed order with no dates in it, so the same packages and the same
// rsvg-convert give the same bytes. See ../README.md.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { extraGlyphNames, logos } from './logos.mjs';
import { symbols } from './symbols.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const resources = path.resolve(here, '..');
const modules = path.join(here, 'node_modules');

// The rasteriser the committed PNG files were made with. Another version may draw anti-aliased
// edges a little differently; the build still runs but says so.
const expectedRasteriser = 'rsvg-convert version 2.54.7';

// Folders whose every file comes from this builder (stale files in them are removed on write).
const generatedFolders = ['Symbols', 'SVGL', 'Marks', 'Brands'];
// Single files this builder writes.
const generatedFiles = ['SimpleIcons.json', 'MarkOverrides.json', 'MarkWeights.json', 'LICENSES'];

// --- helpers -------------------------------------------------------------------------------------

// An application name as the packs' names tables hold it: ASCII letters and digits only, lowercased.
export function normalized(text) {
    return text.replace(/[^A-Za-z0-9]/g, '').toLowerCase();
}

function readText(file) {
    return fs.readFileSync(file, 'utf8');
}

function readJSON(file) {
    return JSON.parse(readText(file));
}

function packageVersion(name) {
    return readJSON(path.join(modules, name, 'package.json')).version;
}

// JSON text with object members in sorted order, so the output does not depend on insertion order.
function sortedJSON(value) {
    if (Array.isArray(value)) return `[${value.map(sortedJSON).join(',')}]`;
    if (value && typeof value === 'object') {
        const keys = Object.keys(value).sort();
        return `{${keys.map((k) => `${JSON.stringify(k)}:${sortedJSON(value[k])}`).join(',')}}`;
    }
    return JSON.stringify(value);
}

function fail(message) {
    console.error(`build: ${message}`);
    process.exit(2);
}

function rasterise(svgText, width, height) {
    return execFileSync('rsvg-convert', ['--width', String(width), '--height', String(height), '--format', 'png'], {
        input: Buffer.from(svgText, 'utf8'),
        maxBuffer: 64 * 1024 * 1024,
    });
}

// --- symbols ---------------------------------------------------------------------------------------

const tablerIcons = path.join(modules, '@tabler/icons/icons');

// The drawing elements of one icon of the stroke-based set, without its invisible 24 × 24 frame path.
function tablerElements(icon, variant) {
    const file = path.join(tablerIcons, variant, `${icon}.svg`);
    if (!fs.existsSync(file)) fail(`the icon set has no ${variant} icon "${icon}"`);
    const text = readText(file);
    const elements = [];
    for (const match of text.matchAll(/<(path|circle|rect|line|polyline|polygon|ellipse)\b([^>]*?)\/?>/gs)) {
        const attributes = match[2].replace(/\s+/g, ' ').trim();
        if (/stroke="none"/.test(attributes) && /d="M0 0h24v24H0z"/.test(attributes)) continue;
        elements.push(`<${match[1]} ${attributes}/>`);
    }
    if (elements.length === 0) fail(`the icon "${icon}" (${variant}) has nothing to draw`);
    return elements;
}

// Presentation attributes of the two kinds of layer; the renderer overrides them with the stroke
// width of the weight asked for and the colours asked for.
const strokeLayer = 'class="stroke" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"';
const fillLayer = 'class="fill" fill="currentColor" stroke="none"';

function layer(elements, variant, id) {
    const style = variant === 'outline' ? strokeLayer : fillLayer;
    const idText = id ? `id="${id}" ` : '';
    return `<g ${idText}${style}>\n${elements.join('\n')}\n</g>`;
}

function symbolDocument(entry) {
    const [, icon, variant] = entry;
    let body;
    if (typeof icon === 'string') {
        body = layer(tablerElements(icon, variant), variant, null);
    } else {
        const [secondaryIcon, secondaryVariant] = icon.secondary;
        const secondary = layer(tablerElements(secondaryIcon, secondaryVariant), secondaryVariant, 'secondary');
        const primary = layer(icon.primary.map((d) => `<path d="${d}"/>`), 'outline', 'primary');
        body = `${secondary}\n${primary}`;
    }
    return `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n${body}\n</svg>\n`;
}

function buildSymbols(out) {
    const seen = new Set();
    const names = [];
    for (const entry of symbols) {
        const name = entry[0];
        if (!/^[a-z0-9]+(\.[a-z0-9]+)*$/.test(name)) fail(`bad symbol name "${name}"`);
        if (seen.has(name)) fail(`symbol "${name}" listed twice`);
        seen.add(name);
        names.push(name);
        out.set(`Symbols/${name}.svg`, Buffer.from(symbolDocument(entry), 'utf8'));
    }
    return names;
}

// --- brand documents and marks ---------------------------------------------------------------------

const lobeIcons = path.join(modules, '@lobehub/icons-static-svg/icons');

// Keys with a one-colour document, and keys with a full-colour document.
const monoKeys = ['antigravity', 'claude', 'codex', 'copilot', 'cursor', 'gemini', 'grok', 'grokbot', 'openai'];
const colourKeys = ['antigravity', 'claude', 'codex', 'copilot', 'gemini', 'kimi'];
// The colour a one-colour document is drawn in when it stands for its brand on a dark tile.
const fills = { openai: '#19C37D', cursor: '#FFFFFF', grok: '#FFFFFF', grokbot: '#FFFFFF' };

// The inside of one brand mark of the assistant set: its root element dropped, its title removed,
// and the set's generated element identifiers made short and readable.
function lobeInside(file, key) {
    const text = readText(path.join(lobeIcons, file)).trim();
    const open = text.match(/^<svg\b[^>]*>/);
    if (!open || !text.endsWith('</svg>')) fail(`${file} is not a single SVG element`);
    if (!/viewBox="0 0 24 24"/.test(open[0])) fail(`${file} does not use a 24 × 24 view box`);
    let inside = text.slice(open[0].length, text.length - '</svg>'.length);
    inside = inside.replace(/<title>[^<]*<\/title>/g, '');
    inside = inside.replace(/lobe-icons-([A-Za-z0-9-]+?)-_R_[0-9A-Za-z]*_/g, (m, id) => `${key}-${id}`);
    if (/lobe-icons|_R_/.test(inside)) fail(`${file} has identifiers this builder does not know how to rename`);
    return inside;
}

function monoDocument(key) {
    const inside = lobeInside(`${key}.svg`, key);
    if (/currentColor/.test(inside)) fail(`${key}.svg takes its colour from inside, not from its root`);
    return `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24" fill="currentColor" fill-rule="evenodd">${inside}</svg>\n`;
}

// A full-colour mark may leave a part in the text colour (Kimi's letter); the tiles are dark, so that
// part is drawn white.
function colourDocument(key) {
    const inside = lobeInside(`${key}-color.svg`, key).replaceAll('currentColor', '#FFFFFF');
    return `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 24 24">${inside}</svg>\n`;
}

const markPixels = 128;

function buildBrands(out) {
    const documents = new Map();
    for (const key of monoKeys) {
        const doc = monoDocument(key);
        out.set(`Brands/svg/${key}.svg`, Buffer.from(doc, 'utf8'));
        documents.set(key, doc.replaceAll('currentColor', fills[key] ?? '#FFFFFF'));
    }
    for (const key of colourKeys) {
        const doc = colourDocument(key);
        out.set(`Brands/colorSVG/${key}.svg`, Buffer.from(doc, 'utf8'));
        documents.set(key, doc); // the full-colour document wins over the one-colour one
    }
    const keys = [...documents.keys()].sort();
    for (const key of keys) out.set(`Marks/${key}.png`, rasterise(documents.get(key), markPixels, markPixels));
    return keys;
}

// --- logo collection --------------------------------------------------------------------------------

const logoPixels = 128;

function buildLogos(out) {
    const set = readJSON(path.join(modules, '@iconify-json/logos/icons.json'));
    const names = {};
    const slugs = new Set();
    for (const [slug, icon, appNames] of logos) {
        if (!/^[a-z0-9]+$/.test(slug)) fail(`bad logo slug "${slug}"`);
        if (slugs.has(slug)) fail(`logo slug "${slug}" listed twice`);
        slugs.add(slug);
        const entry = set.icons[icon];
        if (!entry) fail(`the logo set has no "${icon}"`);
        const width = entry.width ?? set.width ?? 16;
        const height = entry.height ?? set.height ?? 16;
        const left = entry.left ?? set.left ?? 0;
        const top = entry.top ?? set.top ?? 0;
        const svg =
            `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ` +
            `width="${width}" height="${height}" viewBox="${left} ${top} ${width} ${height}">${entry.body}</svg>`;
        const f = logoPixels / Math.max(width, height);
        out.set(`SVGL/${slug}.png`, rasterise(svg, Math.max(1, Math.round(width * f)), Math.max(1, Math.round(height * f))));
        for (const name of [slug, ...appNames]) {
            const key = normalized(name);
            if (!key) fail(`the application name "${name}" has no letters or digits`);
            if (names[key] && names[key] !== slug) fail(`"${name}" names both ${names[key]} and ${slug}`);
            names[key] = slug;
        }
    }
    out.set('SVGL/index.json', Buffer.from(`${sortedJSON({ names })}\n`, 'utf8'));
    return [...slugs].sort();
}

// --- glyph pack -------------------------------------------------------------------------------------

function buildGlyphPack(out) {
    const data = readJSON(path.join(modules, 'simple-icons/data/simple-icons.json'));
    const icons = {};
    const licensed = [];
    const leftOut = [];
    const kept = [];
    for (const brand of data) {
        const slug = brand.slug;
        // Icons under a licence that forbids commercial use or changes, asks for the program's own
        // source (the GPL family) or is a custom text are left out of a bundle that ships in a product.
        const type = brand.license?.type ?? '';
        if (/NC|ND|GPL|^custom$/.test(type)) {
            leftOut.push({ title: brand.title, slug, license: brand.license, source: brand.source });
            continue;
        }
        kept.push(brand);
        if (!/^[a-z0-9]+(_[a-z0-9]+)?$/.test(slug)) fail(`unexpected glyph slug "${slug}"`);
        if (!/^[0-9A-F]{6}$/.test(brand.hex)) fail(`unexpected colour for ${slug}`);
        const svg = readText(path.join(modules, 'simple-icons/icons', `${slug}.svg`));
        const paths = [...svg.matchAll(/<path d="([^"]*)"/g)];
        if (paths.length !== 1) fail(`${slug}.svg has ${paths.length} paths, not one`);
        const d = paths[0][1];
        if (!/^[MmLlHhVvCcSsQqTtAaZz0-9eE.,+\- ]+$/.test(d)) fail(`${slug}.svg has unexpected path data`);
        icons[slug] = [brand.hex, d];
        if (brand.license) licensed.push({ title: brand.title, slug, license: brand.license, source: brand.source });
    }

    // Names in order of how surely they mean the brand: titles and slugs first, then other names
    // ("also known as"), duplicates' titles, localised names and former names. An earlier name is
    // never replaced by a later one.
    const names = {};
    const add = (name, slug) => {
        const key = normalized(name);
        if (key && !(key in names)) names[key] = slug;
    };
    const aliases = (brand) => brand.aliases ?? {};
    for (const b of kept) add(b.title, b.slug);
    for (const b of kept) add(b.slug, b.slug);
    for (const b of kept) for (const n of aliases(b).aka ?? []) add(n, b.slug);
    for (const b of kept) for (const d of aliases(b).dup ?? []) add(d.title, b.slug);
    for (const b of kept) for (const lang of Object.keys(aliases(b).loc ?? {}).sort()) add(aliases(b).loc[lang], b.slug);
    for (const b of kept) for (const n of aliases(b).old ?? []) add(n, b.slug);
    for (const [name, slug] of extraGlyphNames) {
        if (!icons[slug]) fail(`the glyph pack has no "${slug}"`);
        add(name, slug);
    }

    out.set('SimpleIcons.json', Buffer.from(`${sortedJSON({ icons, names })}\n`, 'utf8'));
    return { licensed, leftOut };
}

// --- licences -------------------------------------------------------------------------------------

function licenceText(file) {
    return readText(path.join(modules, file)).trim();
}

function licenceLine(entry) {
    const licence = entry.license.type === 'custom' ? `custom licence, ${entry.license.url}` : entry.license.type;
    return `    ${entry.title} (${entry.slug}): ${licence}; source ${entry.source}\n`;
}

const bySlug = (a, b) => (a.slug < b.slug ? -1 : a.slug > b.slug ? 1 : 0);

function buildLicences(out, { licensed, leftOut }) {
    const v = (name) => packageVersion(name);
    const parts = [];
    parts.push(`Licences of the bundle artwork

The files under resources/ that resources/tools/build.mjs generates come from these packages of the
npm registry. The packages' own licence texts follow at the end.

Brand names and logos are trademarks of their owners. They are shown only to identify the
applications they stand for; no endorsement is implied, and an owner may ask for a logo to be removed.

Symbols/ (symbol images)
    From @tabler/icons ${v('@tabler/icons')}, Copyright (c) 2020-2026 Paweł Kuna, MIT licence.
    The icons are reduced to their drawing elements and grouped into layers.

Brands/svg/, Brands/colorSVG/, Marks/ (brand marks of AI assistants)
    From @lobehub/icons-static-svg ${v('@lobehub/icons-static-svg')}, by LobeHub, MIT licence.
    The documents are put in a 64 x 64 frame; Marks/ holds them rasterised to PNG with librsvg.

SVGL/ (logo collection)
    From @iconify-json/logos ${v('@iconify-json/logos')}, the "SVG Logos" set by Gil Barbara,
    CC0-1.0 (public domain dedication). Rasterised to PNG with librsvg.

SimpleIcons.json (glyph pack)
    From simple-icons ${v('simple-icons')}, by the Simple Icons contributors, CC0-1.0 for the project.
    Some icons carry a licence of their own; they are listed here with their sources:
`);
    for (const entry of licensed.sort(bySlug)) parts.push(licenceLine(entry));
    parts.push(`
    Left out of the pack: icons whose licence forbids commercial use or changes, asks for the source
    of the program that carries them (the GPL family), or is a custom text:
`);
    for (const entry of leftOut.sort(bySlug)) parts.push(licenceLine(entry));
    parts.push(`
MarkOverrides.json, MarkWeights.json
    Tuning data of this product (currently no entries).

---------------------------------------------------------------------------------------------------
@tabler/icons: LICENSE
---------------------------------------------------------------------------------------------------
${licenceText('@tabler/icons/LICENSE')}

---------------------------------------------------------------------------------------------------
@lobehub/icons-static-svg: licence
---------------------------------------------------------------------------------------------------
The package declares the MIT licence ("license": "MIT" in its package.json) and ships no licence
file. The MIT licence:

Permission is hereby granted, free of charge, to any person obtaining a copy of this software and
associated documentation files (the "Software"), to deal in the Software without restriction,
including without limitation the rights to use, copy, modify, merge, publish, distribute,
sublicense, and/or sell copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all copies or
substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT
NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES
OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN
CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.

---------------------------------------------------------------------------------------------------
@iconify-json/logos: licence (from its info.json)
---------------------------------------------------------------------------------------------------
${JSON.stringify(readJSON(path.join(modules, '@iconify-json/logos/info.json')).license, null, 4)}
CC0 1.0 Universal: the author has dedicated the work to the public domain.

---------------------------------------------------------------------------------------------------
simple-icons: LICENSE.md (CC0 1.0 Universal) and DISCLAIMER.md
---------------------------------------------------------------------------------------------------
${licenceText('simple-icons/LICENSE.md')}

${licenceText('simple-icons/DISCLAIMER.md')}
`);
    out.set('LICENSES', Buffer.from(parts.join(''), 'utf8'));
}

// --- contact sheet ------------------------------------------------------------------------------------

function contactSheet(out, symbolNames, markKeys, logoSlugs) {
    const cell = 56;
    const columns = 12;
    const items = [
        ...symbolNames.map((n) => ({ kind: 'symbol', name: n })),
        ...markKeys.map((k) => ({ kind: 'png', file: `Marks/${k}.png` })),
        ...logoSlugs.map((s) => ({ kind: 'png', file: `SVGL/${s}.png` })),
    ];
    const rows = Math.ceil(items.length / columns);
    const parts = [];
    items.forEach((item, i) => {
        const x = (i % columns) * cell + 8;
        const y = Math.floor(i / columns) * cell + 8;
        if (item.kind === 'symbol') {
            const doc = out.get(`Symbols/${item.name}.svg`).toString('utf8');
            const inner = doc.replace(/^<svg[^>]*>/, '').replace(/<\/svg>\s*$/, '');
            parts.push(`<svg x="${x}" y="${y}" width="40" height="40" viewBox="0 0 24 24" color="#FFFFFF">${inner}</svg>`);
        } else {
            const data = out.get(item.file).toString('base64');
            parts.push(`<image x="${x}" y="${y}" width="40" height="40" href="data:image/png;base64,${data}"/>`);
        }
    });
    const w = columns * cell + 16;
    const h = rows * cell + 16;
    const sheet = `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="100%" height="100%" fill="#2A2A2E"/>${parts.join('')}</svg>`;
    return rasterise(sheet, w, h);
}

// --- main ---------------------------------------------------------------------------------------------

function main() {
    const args = process.argv.slice(2);
    const check = args.includes('--check');
    const sheetIndex = args.indexOf('--sheet');
    const sheetPath = sheetIndex >= 0 ? args[sheetIndex + 1] : null;
    if (sheetIndex >= 0 && !sheetPath) fail('--sheet needs a file name');

    let rasteriser = '';
    try {
        rasteriser = execFileSync('rsvg-convert', ['--version'], { encoding: 'utf8' }).trim();
    } catch {
        fail('rsvg-convert is missing (Debian package librsvg2-bin)');
    }
    if (rasteriser !== expectedRasteriser) {
        console.warn(`build: ${rasteriser} is not ${expectedRasteriser}; PNG files may differ in their last bits`);
    }

    const out = new Map();
    const symbolNames = buildSymbols(out);
    const markKeys = buildBrands(out);
    const logoSlugs = buildLogos(out);
    const licensed = buildGlyphPack(out);
    out.set('MarkOverrides.json', Buffer.from('{}\n', 'utf8'));
    out.set('MarkWeights.json', Buffer.from('{}\n', 'utf8'));
    buildLicences(out, licensed);

    // Files on disk that this builder owns.
    const existing = new Set(generatedFiles.filter((f) => fs.existsSync(path.join(resources, f))));
    for (const folder of generatedFolders) {
        const walk = (rel) => {
            const abs = path.join(resources, rel);
            if (!fs.existsSync(abs)) return;
            for (const entry of fs.readdirSync(abs, { withFileTypes: true })) {
                const child = `${rel}/${entry.name}`;
                if (entry.isDirectory()) walk(child);
                else existing.add(child);
            }
        };
        walk(folder);
    }

    const keys = [...out.keys()].sort();
    if (check) {
        let differences = 0;
        for (const key of keys) {
            const file = path.join(resources, key);
            if (!fs.existsSync(file)) {
                console.log(`missing: ${key}`);
                differences++;
            } else if (!fs.readFileSync(file).equals(out.get(key))) {
                console.log(`differs: ${key}`);
                differences++;
            }
        }
        for (const key of [...existing].sort()) {
            if (!out.has(key)) {
                console.log(`not generated: ${key}`);
                differences++;
            }
        }
        console.log(`${keys.length} files checked, ${differences} differences`);
        if (differences) process.exitCode = 1;
    } else {
        for (const key of [...existing].sort()) if (!out.has(key)) fs.rmSync(path.join(resources, key));
        for (const key of keys) {
            const file = path.join(resources, key);
            fs.mkdirSync(path.dirname(file), { recursive: true });
            fs.writeFileSync(file, out.get(key));
        }
        let bytes = 0;
        for (const key of keys) bytes += out.get(key).length;
        console.log(`${keys.length} files written, ${bytes} bytes`);
    }

    if (sheetPath) {
        fs.writeFileSync(sheetPath, contactSheet(out, symbolNames, markKeys, logoSlugs));
        console.log(`contact sheet: ${sheetPath}`);
    }
}

main();
