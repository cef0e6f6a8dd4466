#!/usr/bin/python3
"""Makes the tagged music files the tests copy onto an iPod, one per kind the iPod plays.

The audio comes from sox, lame and GStreamer's encoders; the tags are written by mutagen, or for a
WAV file's RIFF INFO chunk byte by byte here, never by the program under test. Usage:
make_music_fixtures.py OUTPUT_FOLDER
"""
import os
import struct
import subprocess
import sys

import mutagen.aiff
import mutagen.id3 as id3
import mutagen.mp4

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def sox_tone(target, rate, seconds, frequency):
    run('sox', '-n', '-r', str(rate), '-c', '2', '-b', '16', target, 'synth', str(seconds), 'sine', str(frequency),
        'vol', '0.5')


def mp4(encoder, target, source):
    run('gst-launch-1.0', '-q', 'filesrc', 'location=' + source, '!', 'wavparse', '!', 'audioconvert', '!', encoder,
        '!', 'mp4mux', '!', 'filesink', 'location=' + target)


def tag_id3(tags, title, artist, album, genre, track):
    tags.add(id3.TIT2(encoding=3, text=title))
    tags.add(id3.TPE1(encoding=3, text=artist))
    tags.add(id3.TALB(encoding=3, text=album))
    tags.add(id3.TCON(encoding=3, text=genre))
    tags.add(id3.TRCK(encoding=3, text=track))


def tag_mp4(target, title, artist, album, genre, track):
    f = mutagen.mp4.MP4(target)
    f['\xa9nam'] = [title]
    f['\xa9ART'] = [artist]
    f['\xa9alb'] = [album]
    f['\xa9gen'] = [genre]
    f['trkn'] = [(track, 12)]
    f.save()


def info_chunk(fields):
    body = b'INFO'
    for key, value in fields:
        data = value.encode('utf-8') + b'\0'
        body += key + struct.pack('<I', len(data)) + data + (b'\0' if len(data) % 2 else b'')
    return b'LIST' + struct.pack('<I', len(body)) + body


def add_info(target, fields):
    with open(target, 'rb') as f:
        data = f.read()
    data += info_chunk(fields)
    data = data[:4] + struct.pack('<I', len(data) - 8) + data[8:]
    with open(target, 'wb') as f:
        f.write(data)


source = path('source-44100.wav')
sox_tone(source, 44100, 5, 440)

run('lame', '--quiet', '-b', '160', source, path('song.mp3'))
mp3 = id3.ID3()
tag_id3(mp3, 'MP3 Song', 'Artist A', 'Album M', 'Rock', '2/9')
mp3.save(path('song.mp3'))

mp4('avenc_aac', path('aac.m4a'), source)
tag_mp4(path('aac.m4a'), 'AAC Song', 'Artist B', 'Album Ä', 'Jazz', 3)

mp4('avenc_alac', path('alac.m4a'), source)
tag_mp4(path('alac.m4a'), 'Lossless Song', 'Artist C', 'Album L', 'Classical', 4)

sox_tone(path('info.wav'), 22050, 4, 330)
add_info(path('info.wav'), [(b'INAM', 'Wave Song'), (b'IART', 'Artist D'), (b'IPRD', 'Album W'),
                            (b'IGNR', 'Ambient'), (b'ITRK', '5')])

sox_tone(path('id3.aiff'), 48000, 3, 550)
aiff = mutagen.aiff.AIFF(path('id3.aiff'))
aiff.add_tags()
tag_id3(aiff.tags, 'Aiff Song', 'Artist E', 'Album F', 'Pop', '6')
aiff.save()

# A FairPlay-protected file as the iPod Store sold them: its audio entry is "drms" instead of "mp4a".
with open(path('aac.m4a'), 'rb') as f:
    data = f.read()
at = data.index(b'mp4a', data.index(b'stsd'))
with open(path('protected.m4a'), 'wb') as f:
    f.write(data[:at] + b'drms' + data[at + 4:])
# A broken one: the first kilobyte of an MP4 file.
with open(path('broken.m4a'), 'wb') as f:
    f.write(data[:1024])

os.remove(source)
