# Hand models and test photos, sourced by scripts/setup (uses npm_fetch and check_file).
# The two landmark models ship as files; the two palm detectors are packed into one
# data file whose loader script lists each file's start and end offset.
handpose_models="$cache/models"
mkdir -p "$handpose_models"
handpose_hands=$(npm_fetch @mediapipe/hands 0.4.1675469240)

# handpose_extract NAME: cuts NAME.tflite out of the packed data at the loader's offsets.
handpose_extract() {
    local name=$1 loader="$handpose_hands/hands_solution_packed_assets_loader.js" range start end
    range=$(grep -o "\"filename\": *\"[^\"]*/$name.tflite\", *\"start\": *[0-9]*, *\"end\": *[0-9]*" "$loader" |
        sed -E 's/.*"start": *([0-9]+), *"end": *([0-9]+)/\1 \2/')
    read -r start end <<<"$range"
    if [ -z "$start" ] || [ -z "$end" ] || [ "$end" -le "$start" ]; then
        echo "setup: no offsets for $name in $loader" >&2
        return 1
    fi
    dd if="$handpose_hands/hands_solution_packed_assets.data" of="$handpose_models/$name.tflite.part" \
        iflag=skip_bytes,count_bytes skip="$start" count=$((end - start)) status=none
    mv "$handpose_models/$name.tflite.part" "$handpose_models/$name.tflite"
}

handpose_check() {
    check_file "$handpose_models/$1.tflite" "$2" "$3" 2>/dev/null
}
handpose_check palm_detection_lite 1985440 e9a4aaddf90dda56a87235303cf00e4c2d3fb28725f68fd88772997dac905c18 ||
    handpose_extract palm_detection_lite
handpose_check palm_detection_full 2341280 2f25e740121983f68ffc05f99991d524dc0ea812134f6316a26125816941ee85 ||
    handpose_extract palm_detection_full
for handpose_model in hand_landmark_lite hand_landmark_full; do
    cp "$handpose_hands/$handpose_model.tflite" "$handpose_models/$handpose_model.tflite"
    chmod 644 "$handpose_models/$handpose_model.tflite"
done
check_file "$handpose_models/palm_detection_lite.tflite" 1985440 e9a4aaddf90dda56a87235303cf00e4c2d3fb28725f68fd88772997dac905c18
check_file "$handpose_models/palm_detection_full.tflite" 2341280 2f25e740121983f68ffc05f99991d524dc0ea812134f6316a26125816941ee85
check_file "$handpose_models/hand_landmark_lite.tflite" 2071408 d7fde8ac11f8ce03f8663775bfc323f4fc9f2a38062b4f4efa142874ef5b2a48
check_file "$handpose_models/hand_landmark_full.tflite" 5478688 8c026882c9ec059ce0f8e75266bee5a9a23c341a40e0000df755374d3d1b9b68

# Photos of a hand for the detector's tests and benchmark.
handpose_photos=$(npm_fetch fingerpose 0.1.0)
mkdir -p "$cache/photos"
for handpose_photo in nocurl halfcurl fullcurl; do
    cp "$handpose_photos/assets/$handpose_photo.jpg" "$cache/photos/$handpose_photo.jpg"
done
