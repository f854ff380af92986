// The drawn colours inverted; alpha kept.
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
uniform sampler2D qv_BaseTexture;

void main() {
    vec4 c = v_vColour * texture2D(qv_BaseTexture, v_vTexcoord);
    gl_FragColor = vec4(vec3(1.0) - c.rgb, c.a);
}
